/*
 * Resolves a path component by component in user space, so that each symbolic link met on the way
 * passes an ownership check before it is followed. resolve_path walks the components and hands
 * each to step, which opens it without following; a link goes to follow, which calls resolve_path
 * again on the link's target. One link counter is passed by reference through this recursion and
 * bounds it. Descriptors change owner along the way: step consumes the folder it is given, and a
 * successful result holds descriptors the caller must release with close_place.
 */
#include "platform/linux/link_rule_linux.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace {

constexpr int kMostLinks = 40;  // as the kernel allows on one path

// O_PATH with O_NOFOLLOW opens a link itself instead of failing on it, and needs no read
// permission on the object.
int open_path(int at, const char* name) {
    return ::openat(at, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
}

bool stat_of(int fd, struct stat& info) {
    return ::fstatat(fd, "", &info, AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW) == 0;
}

bool read_link(int link, std::string& target) {
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t got = ::readlinkat(link, "", buffer.data(), buffer.size());
        if (got < 0) {
            return false;
        }
        // A result that fills the buffer may have been cut short, so only a shorter one is
        // accepted; otherwise the buffer doubles and the link is read again.
        if (static_cast<std::size_t>(got) < buffer.size()) {
            target.assign(buffer.data(), static_cast<std::size_t>(got));
            return true;
        }
        buffer.resize(buffer.size() * 2);
    }
}

// Empty parts and "." are dropped but ".." is kept: "/a//./b/../c" gives a, b, .., c.
std::vector<std::string> components_of(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t at = 0;
    while (at <= path.size()) {
        std::size_t end = path.find('/', at);
        if (end == std::string::npos) {
            end = path.size();
        }
        const std::string part = path.substr(at, end - at);
        if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        at = end + 1;
    }
    return parts;
}

bool resolve_path(int at, const std::string& path, int& links, LinkPlace& place);

// The link itself is open (`link`, with `info` its own status): its target is
// resolved from the folder that holds the link, then the owner rule decides.
bool follow(int holder, int link, const struct stat& info, int& links, LinkPlace& place) {
    std::string target;
    // The count covers the whole resolution, nested targets included: the 40th link is followed,
    // the 41st fails.
    if (++links > kMostLinks || !read_link(link, target)) {
        errno = ELOOP;
        return false;
    }
    if (!resolve_path(holder, target, links, place)) {
        return false;
    }
    // The owner compared is that of the final object, even when the target is itself a link. Run
    // as user 0, a link owned by 1000 may lead to a file of 1000 but not to one of 33.
    if (info.st_uid != ::geteuid() && info.st_uid != place.info.st_uid) {
        close_place(place);
        errno = EACCES;
        return false;
    }
    return true;
}

// Takes one component from folder `current` (owned, consumed): `place`
// receives where it leads.
bool step(int current, const std::string& part, int& links, LinkPlace& place) {
    const int object = open_path(current, part.c_str());
    struct stat info;
    if (object < 0 || !stat_of(object, info)) {
        if (object >= 0) {
            ::close(object);
        }
        ::close(current);
        return false;
    }
    if (!S_ISLNK(info.st_mode)) {
        place.folder = current;
        place.leaf = part;
        place.object = object;
        place.info = info;
        return true;
    }
    const bool followed = follow(current, object, info, links, place);
    ::close(object);
    ::close(current);
    return followed;
}

bool resolve_path(int at, const std::string& path, int& links, LinkPlace& place) {
    // A fresh descriptor even for the starting folder, because step closes what it is given and
    // `at` stays the caller's.
    int current = ::openat(path.empty() || path[0] != '/' ? at : AT_FDCWD,
                           path.empty() || path[0] != '/' ? "." : "/",
                           O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (current < 0) {
        return false;
    }
    const std::vector<std::string> parts = components_of(path);
    if (parts.empty()) {
        // The folder itself ("." or "/"): it has no name of its own here.
        place.folder = -1;
        place.leaf.clear();
        place.object = current;
        if (!stat_of(current, place.info)) {
            close_place(place);
            return false;
        }
        return true;
    }
    for (std::size_t k = 0; k < parts.size(); ++k) {
        LinkPlace reached;
        if (!step(current, parts[k], links, reached)) {
            return false;
        }
        if (k + 1 == parts.size()) {
            place = reached;
            return true;
        }
        if (!S_ISDIR(reached.info.st_mode)) {
            close_place(reached);
            errno = ENOTDIR;
            return false;
        }
        // The folder is -1 when a link led to "/" or ".".
        if (reached.folder >= 0) {
            ::close(reached.folder);
        }
        current = reached.object;
    }
    return false;
}

}  // namespace

bool resolve_by_rule(int at, const char* name, LinkPlace& place) {
    int links = 0;
    return resolve_path(at, name, links, place);
}

void close_place(LinkPlace& place) {
    if (place.folder >= 0) {
        ::close(place.folder);
    }
    if (place.object >= 0) {
        ::close(place.object);
    }
    place.folder = -1;
    place.object = -1;
}
