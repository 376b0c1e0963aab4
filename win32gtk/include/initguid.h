#pragma once
// On Windows this makes the next header define its GUIDs; the layer's GUIDs
// are defined once in the layer itself, so there is nothing to do here.
