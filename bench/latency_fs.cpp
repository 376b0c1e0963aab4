// A pass-through file system that answers every request after a fixed
// delay, standing in for a network share: each call the kernel has to send
// it costs one round trip, and requests sent together wait together.
//   latency_fs DELAY_US BACKING MOUNTPOINT [FUSE options]
// The kernel's caches are set as a share's client would keep them, unless
// the options given say otherwise:
//  - names and attributes are kept 1 s (entry_timeout, attr_timeout), the
//    FUSE defaults and the SMB client's default attribute cache; a name that
//    was not found is not kept (negative_timeout=0), as NFS revalidates it;
//  - a file's cached pages are dropped at every open (no kernel_cache), the
//    close-to-open consistency of NFS: a run reads every file from the
//    "server" once;
//  - up to 64 requests are served at once (max_threads, max_background), so
//    what a client sends in parallel overlaps, as on a share with enough
//    server threads.
// Inode numbers are the backing files', as a share gives the server's file
// ids; a removed file that is still open is removed at once (hard_remove),
// leaving no hidden name behind.
#define FUSE_USE_VERSION 31
#include <fuse.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

struct Settings {
    long delay_ns = 0;
    int root = -1;         // the backing folder, opened before the daemon starts
    std::string backing;   // its absolute path, for the calls that take only paths
};

Settings settings;

// Every request waits the delay before it is served. The timer slack is
// set to 1 ns in main, so the sleep is not rounded up by 50 µs.
void wait_round_trip() {
    timespec delay{settings.delay_ns / 1000000000L, settings.delay_ns % 1000000000L};
    while (::nanosleep(&delay, &delay) != 0 && errno == EINTR) {
    }
}

// FUSE paths start with '/'; the backing calls take them relative to root.
const char* relative(const char* path) {
    return path[1] == '\0' ? "." : path + 1;
}

std::string full(const char* path) { return settings.backing + path; }

int result(int value) { return value < 0 ? -errno : 0; }

int fs_getattr(const char* path, struct stat* st, fuse_file_info* fi) {
    wait_round_trip();
    if (fi != nullptr) {
        return result(::fstat(static_cast<int>(fi->fh), st));
    }
    return result(::fstatat(settings.root, relative(path), st, AT_SYMLINK_NOFOLLOW));
}

int fs_readlink(const char* path, char* buffer, size_t size) {
    wait_round_trip();
    const ssize_t length = ::readlinkat(settings.root, relative(path), buffer, size - 1);
    if (length < 0) {
        return -errno;
    }
    buffer[length] = '\0';
    return 0;
}

int fs_mkdir(const char* path, mode_t mode) {
    wait_round_trip();
    return result(::mkdirat(settings.root, relative(path), mode));
}

int fs_unlink(const char* path) {
    wait_round_trip();
    return result(::unlinkat(settings.root, relative(path), 0));
}

int fs_rmdir(const char* path) {
    wait_round_trip();
    return result(::unlinkat(settings.root, relative(path), AT_REMOVEDIR));
}

int fs_symlink(const char* target, const char* path) {
    wait_round_trip();
    return result(::symlinkat(target, settings.root, relative(path)));
}

int fs_rename(const char* from, const char* to, unsigned int flags) {
    wait_round_trip();
    return result(::renameat2(settings.root, relative(from), settings.root, relative(to), flags));
}

int fs_link(const char* from, const char* to) {
    wait_round_trip();
    return result(::linkat(settings.root, relative(from), settings.root, relative(to), 0));
}

int fs_chmod(const char* path, mode_t mode, fuse_file_info* fi) {
    wait_round_trip();
    if (fi != nullptr) {
        return result(::fchmod(static_cast<int>(fi->fh), mode));
    }
    return result(::fchmodat(settings.root, relative(path), mode, 0));
}

int fs_chown(const char* path, uid_t uid, gid_t gid, fuse_file_info* fi) {
    wait_round_trip();
    if (fi != nullptr) {
        return result(::fchown(static_cast<int>(fi->fh), uid, gid));
    }
    return result(::fchownat(settings.root, relative(path), uid, gid, AT_SYMLINK_NOFOLLOW));
}

int fs_truncate(const char* path, off_t size, fuse_file_info* fi) {
    wait_round_trip();
    if (fi != nullptr) {
        return result(::ftruncate(static_cast<int>(fi->fh), size));
    }
    return result(::truncate(full(path).c_str(), size));
}

int fs_utimens(const char* path, const timespec times[2], fuse_file_info* fi) {
    wait_round_trip();
    if (fi != nullptr) {
        return result(::futimens(static_cast<int>(fi->fh), times));
    }
    return result(::utimensat(settings.root, relative(path), times, AT_SYMLINK_NOFOLLOW));
}

int fs_open(const char* path, fuse_file_info* fi) {
    wait_round_trip();
    const int fd = ::openat(settings.root, relative(path), fi->flags);
    if (fd < 0) {
        return -errno;
    }
    fi->fh = static_cast<uint64_t>(fd);
    return 0;
}

int fs_create(const char* path, mode_t mode, fuse_file_info* fi) {
    wait_round_trip();
    const int fd = ::openat(settings.root, relative(path), fi->flags | O_CREAT, mode);
    if (fd < 0) {
        return -errno;
    }
    fi->fh = static_cast<uint64_t>(fd);
    return 0;
}

int fs_read(const char*, char* buffer, size_t size, off_t offset, fuse_file_info* fi) {
    wait_round_trip();
    const ssize_t got = ::pread(static_cast<int>(fi->fh), buffer, size, offset);
    return got < 0 ? -errno : static_cast<int>(got);
}

int fs_write(const char*, const char* buffer, size_t size, off_t offset, fuse_file_info* fi) {
    wait_round_trip();
    const ssize_t put = ::pwrite(static_cast<int>(fi->fh), buffer, size, offset);
    return put < 0 ? -errno : static_cast<int>(put);
}

int fs_statfs(const char*, struct statvfs* st) {
    wait_round_trip();
    return result(::fstatvfs(settings.root, st));
}

// Close reports a late write error through flush, as on a share.
int fs_flush(const char*, fuse_file_info* fi) {
    wait_round_trip();
    return result(::close(::dup(static_cast<int>(fi->fh))));
}

int fs_release(const char*, fuse_file_info* fi) {
    wait_round_trip();
    ::close(static_cast<int>(fi->fh));
    return 0;
}

int fs_fsync(const char*, int data_only, fuse_file_info* fi) {
    wait_round_trip();
    const int fd = static_cast<int>(fi->fh);
    return result(data_only != 0 ? ::fdatasync(fd) : ::fsync(fd));
}

int fs_setxattr(const char* path, const char* name, const char* value, size_t size, int flags) {
    wait_round_trip();
    return result(::lsetxattr(full(path).c_str(), name, value, size, flags));
}

int fs_getxattr(const char* path, const char* name, char* value, size_t size) {
    wait_round_trip();
    const ssize_t length = ::lgetxattr(full(path).c_str(), name, value, size);
    return length < 0 ? -errno : static_cast<int>(length);
}

int fs_listxattr(const char* path, char* list, size_t size) {
    wait_round_trip();
    const ssize_t length = ::llistxattr(full(path).c_str(), list, size);
    return length < 0 ? -errno : static_cast<int>(length);
}

int fs_removexattr(const char* path, const char* name) {
    wait_round_trip();
    return result(::lremovexattr(full(path).c_str(), name));
}

int fs_opendir(const char* path, fuse_file_info* fi) {
    wait_round_trip();
    const int fd = ::openat(settings.root, relative(path), O_RDONLY | O_DIRECTORY);
    DIR* listing = fd < 0 ? nullptr : ::fdopendir(fd);
    if (listing == nullptr) {
        const int error = errno;
        if (fd >= 0) {
            ::close(fd);
        }
        return -error;
    }
    fi->fh = reinterpret_cast<uint64_t>(listing);
    return 0;
}

// The whole listing in one answer: a folder costs one round trip.
int fs_readdir(const char*, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info* fi,
               fuse_readdir_flags) {
    wait_round_trip();
    DIR* listing = reinterpret_cast<DIR*>(fi->fh);
    ::rewinddir(listing);
    while (const dirent* entry = ::readdir(listing)) {
        struct stat st {};
        st.st_ino = entry->d_ino;
        st.st_mode = static_cast<mode_t>(DTTOIF(entry->d_type));
        if (fill(buffer, entry->d_name, &st, 0, static_cast<fuse_fill_dir_flags>(0)) != 0) {
            break;
        }
    }
    return 0;
}

int fs_releasedir(const char*, fuse_file_info* fi) {
    wait_round_trip();
    ::closedir(reinterpret_cast<DIR*>(fi->fh));
    return 0;
}

int fs_access(const char* path, int mask) {
    wait_round_trip();
    return result(::faccessat(settings.root, relative(path), mask, AT_SYMLINK_NOFOLLOW));
}

int fs_fallocate(const char*, int mode, off_t offset, off_t length, fuse_file_info* fi) {
    wait_round_trip();
    return result(::fallocate(static_cast<int>(fi->fh), mode, offset, length));
}

void* fs_init(fuse_conn_info* connection, fuse_config* config) {
    config->use_ino = 1;
    config->hard_remove = 1;
    config->nullpath_ok = 1;
    connection->max_background = 64;
    return nullptr;
}

fuse_operations operations() {
    fuse_operations ops{};
    ops.getattr = fs_getattr;
    ops.readlink = fs_readlink;
    ops.mkdir = fs_mkdir;
    ops.unlink = fs_unlink;
    ops.rmdir = fs_rmdir;
    ops.symlink = fs_symlink;
    ops.rename = fs_rename;
    ops.link = fs_link;
    ops.chmod = fs_chmod;
    ops.chown = fs_chown;
    ops.truncate = fs_truncate;
    ops.open = fs_open;
    ops.read = fs_read;
    ops.write = fs_write;
    ops.statfs = fs_statfs;
    ops.flush = fs_flush;
    ops.release = fs_release;
    ops.fsync = fs_fsync;
    ops.setxattr = fs_setxattr;
    ops.getxattr = fs_getxattr;
    ops.listxattr = fs_listxattr;
    ops.removexattr = fs_removexattr;
    ops.opendir = fs_opendir;
    ops.readdir = fs_readdir;
    ops.releasedir = fs_releasedir;
    ops.init = fs_init;
    ops.access = fs_access;
    ops.create = fs_create;
    ops.utimens = fs_utimens;
    ops.fallocate = fs_fallocate;
    return ops;
}

int usage() {
    std::fputs("usage: latency_fs DELAY_US BACKING MOUNTPOINT [FUSE options]\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        return usage();
    }
    char* end = nullptr;
    const long delay_us = std::strtol(argv[1], &end, 10);
    char backing[PATH_MAX];
    if (*end != '\0' || delay_us < 0 || ::realpath(argv[2], backing) == nullptr) {
        return usage();
    }
    settings.delay_ns = delay_us * 1000L;
    settings.backing = backing;
    settings.root = ::open(backing, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (settings.root < 0) {
        std::perror(backing);
        return 1;
    }
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);

    // The defaults first, so that options given after the mount point win.
    std::vector<char*> arguments{argv[0], argv[3]};
    static char defaults[] =
        "-oentry_timeout=1,attr_timeout=1,negative_timeout=0,max_threads=64,"
        "max_idle_threads=64,default_permissions,fsname=latency_fs";
    arguments.push_back(defaults);
    for (int k = 4; k < argc; ++k) {
        arguments.push_back(argv[k]);
    }
    const fuse_operations ops = operations();
    return fuse_main(static_cast<int>(arguments.size()), arguments.data(), &ops, nullptr);
}
