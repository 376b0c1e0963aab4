#pragma once
// The form's six values held as strings, handed over as the window would.
#include <string>

#include "batch/run.h"

struct Form {
    std::string path;
    std::string mask;
    std::string search;
    std::string replace;
    bool replace_selected = true;  // as a fresh window has it
    bool insert_before_selected = false;
    bool case_sensitive = false;

    FormValues values() const {
        return FormValues{path.c_str(),   mask.c_str(),     search.data(),
                          search.size(),  replace.data(),   replace.size(),
                          replace_selected, insert_before_selected, case_sensitive};
    }
};

inline RunOutcome run(const Form& form) { return start_run(form.values()); }
