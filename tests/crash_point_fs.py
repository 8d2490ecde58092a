#!/usr/bin/python3
"""A drive on which an update run can be stopped at any one of its file operations, as a kill or a power cut
stops it. Serves FOLDER at MOUNTPOINT through FUSE and numbers the operations that change something (create,
mkdir, write, truncate, fsync, link, rename, unlink, rmdir, chmod, utimens), 1, 2, 3, ... from the last command.

Commands, one line written to CONTROL/command (replaced whole; "SEQ WORDS..."):
  count [nolinks] [failflush[:NAME[:BELOW]]] [slowflush]
                           apply everything, counting; nolinks refuses hard links as FAT32 does; failflush fails
                           the first fsync (the file's data stays unflushed) as a failing disk would, of a path
                           holding NAME where it is given, and of a file holding fewer than BELOW bytes then;
                           slowflush makes each fsync take half a second, as a slow disk does, and writes
                           "N flushed PATH" to CONTROL/operations as it ends (N: the operations counted by then)
  freeze N [nolinks]       as count, but operation N and every later one applies nothing and fails: what is on
                           the drive is what a run stopped at N left (failing, not waiting: under Wine the
                           server itself creates, renames and links files, and every program waits on it)
  powercut                 every file's data goes back to what it held at its last fsync (or at the command
                           before, for a file that existed then); creates, renames, links and deletes stay, as
                           a journaling file system replays them
Each operation counted is also appended to CONTROL/operations ("N NAME PATH"), which each command empties.
The drive answers with a line in CONTROL/state, rewritten as things change: "SEQ COUNT FROZEN", the sequence
number of the last command it took, the operations counted since, 1 once an operation reached the freeze.
Usage: crash_point_fs.py FOLDER MOUNTPOINT CONTROL LOG (it returns once mounted; what it prints goes to LOG)."""
import errno
import os
import sys
import threading
import time

from fusepy import FUSE, FuseOSError, Operations


class CrashPoint(Operations):
    def __init__(self, root, control):
        self.root = root
        self.control = control
        self.guard = threading.Lock()
        self.sequence = -1
        self.count = 0
        self.freeze_at = None
        self.frozen = False
        self.no_links = False
        self.slow_flush = False
        self.fail_flush = None  # (the part of a path, the size below which) whose next fsync fails
        self.flushed = {}  # inode -> content at its last fsync, for files written since
        self.baseline = {}  # inode -> content when the command came, for files that existed then

    # The control: a thread that takes commands.
    def watch(self):
        command_file = os.path.join(self.control, "command")
        while True:
            try:
                with open(command_file) as f:
                    words = f.read().split()
            except OSError:
                words = []
            with self.guard:
                if words and int(words[0]) != self.sequence:
                    self.take(int(words[0]), words[1:])
                    self.report()
            time.sleep(0.01)

    # Written before the operation is answered, so that whoever made it reads the state that follows it.
    def report(self):
        with open(os.path.join(self.control, "state.new"), "w") as f:
            f.write("%d %d %d\n" % (self.sequence, self.count, 1 if self.frozen else 0))
        os.replace(os.path.join(self.control, "state.new"), os.path.join(self.control, "state"))

    def take(self, sequence, words):
        if words[0] == "powercut":
            self.power_cut()
        else:
            self.count = 0
            self.frozen = False
            self.freeze_at = int(words[1]) if words[0] == "freeze" else None
            self.no_links = "nolinks" in words
            self.slow_flush = "slowflush" in words
            fail = next((w.split(":")[1:] for w in words if w.split(":")[0] == "failflush"), None)
            # (name or "", size below which the file must be) of the fsync to fail, or None
            self.fail_flush = None if fail is None else (fail[0] if fail else "", int(fail[1]) if len(fail) > 1 else None)
            open(os.path.join(self.control, "operations"), "w").close()
            self.flushed = {}
            self.baseline = {}
        self.sequence = sequence

    def power_cut(self):
        lost = dict(self.baseline)
        lost.update(self.flushed)
        for folder, _, names in os.walk(self.root):
            for name in names:
                path = os.path.join(folder, name)
                inode = os.lstat(path).st_ino
                if inode in lost:
                    with open(path, "wb") as f:
                        f.write(lost.pop(inode))

    # Every operation that changes something passes here first.
    def change(self, name, path):
        with self.guard:
            self.count += 1
            with open(os.path.join(self.control, "operations"), "a") as f:
                f.write("%d %s %s\n" % (self.count, name, path[len(self.root):]))
            if self.freeze_at is not None and self.count >= self.freeze_at:
                self.frozen = True
                self.report()
                raise FuseOSError(errno.EIO)
            self.report()
            if name in ("open-truncate", "write", "truncate"):
                self.remember(path)

    # The content a power cut brings a file back to, taken before its data first changes.
    def remember(self, path):
        try:
            inode = os.lstat(path).st_ino
        except FileNotFoundError:
            return
        if inode not in self.flushed and inode not in self.baseline:
            with open(path, "rb") as f:
                self.baseline[inode] = f.read()

    def full(self, path):
        return self.root + path

    def getattr(self, path, fh=None):
        st = os.lstat(self.full(path))
        keys = ("st_mode", "st_nlink", "st_size", "st_uid", "st_gid", "st_atime", "st_mtime", "st_ctime", "st_ino")
        return {key: getattr(st, key) for key in keys}

    def readdir(self, path, fh):
        return [".", ".."] + os.listdir(self.full(path))

    def statfs(self, path):
        st = os.statvfs(self.root)
        return {key: getattr(st, key) for key in ("f_bsize", "f_frsize", "f_blocks", "f_bfree", "f_bavail", "f_namemax")}

    def open(self, path, flags):
        if flags & os.O_TRUNC:
            self.change("open-truncate", self.full(path))
        return os.open(self.full(path), flags & ~os.O_CREAT)

    def create(self, path, mode, fi=None):
        self.change("create", self.full(path))
        fd = os.open(self.full(path), os.O_WRONLY | os.O_CREAT | os.O_EXCL, mode)
        with self.guard:
            self.flushed[os.fstat(fd).st_ino] = b""  # a new file holds nothing until it is flushed
        return fd

    def read(self, path, size, offset, fh):
        return os.pread(fh, size, offset)

    def write(self, path, data, offset, fh):
        self.change("write", self.full(path))
        return os.pwrite(fh, data, offset)

    def truncate(self, path, length, fh=None):
        self.change("truncate", self.full(path))
        os.truncate(self.full(path), length)

    def fsync(self, path, datasync, fh):
        self.change("fsync", self.full(path))
        with self.guard:
            failing = (self.fail_flush is not None and self.fail_flush[0] in path and
                       (self.fail_flush[1] is None or os.fstat(fh).st_size < self.fail_flush[1]))
            if failing:
                self.fail_flush = None
        if failing:
            raise FuseOSError(errno.EIO)
        os.fsync(fh)
        if self.slow_flush:
            time.sleep(0.5)
        with open(self.full(path), "rb") as f:
            content = f.read()
        with self.guard:
            inode = os.fstat(fh).st_ino
            self.flushed[inode] = content
            self.baseline.pop(inode, None)
            if self.slow_flush:
                with open(os.path.join(self.control, "operations"), "a") as f:
                    f.write("%d flushed %s\n" % (self.count, path))

    def flush(self, path, fh):
        return 0

    def release(self, path, fh):
        os.close(fh)

    def mkdir(self, path, mode):
        self.change("mkdir", self.full(path))
        os.mkdir(self.full(path), mode)

    def rmdir(self, path):
        self.change("rmdir", self.full(path))
        os.rmdir(self.full(path))

    def unlink(self, path):
        self.change("unlink", self.full(path))
        os.unlink(self.full(path))

    def rename(self, old, new):
        self.change("rename", self.full(old))
        os.rename(self.full(old), self.full(new))

    def link(self, target, source):
        if self.no_links:
            raise FuseOSError(errno.EPERM)
        self.change("link", self.full(target))
        os.link(self.full(source), self.full(target))

    def chmod(self, path, mode):
        self.change("chmod", self.full(path))
        os.chmod(self.full(path), mode)

    def chown(self, path, uid, gid):
        self.change("chown", self.full(path))
        os.chown(self.full(path), uid, gid)

    def utimens(self, path, times=None):
        self.change("utimens", self.full(path))
        os.utime(self.full(path), times)


if __name__ == "__main__":
    folder, mountpoint, control, log_path = sys.argv[1:5]
    drive = CrashPoint(folder, control)
    if os.fork() == 0:
        # A daemon: nothing of whoever mounted it stays open, so that they are not kept waiting on it. What it
        # prints (a Python error that ends it) goes to the log.
        os.setsid()
        os.dup2(os.open(os.devnull, os.O_RDONLY), 0)
        log = os.open(log_path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
        for fd in (1, 2):
            os.dup2(log, fd)
        threading.Thread(target=drive.watch, daemon=True).start()
        # Nothing cached in the kernel: what a power cut takes back is gone at once for every reader.
        FUSE(drive, mountpoint, foreground=True, nothreads=False, allow_other=True, use_ino=True, direct_io=True,
             attr_timeout=0, entry_timeout=0, negative_timeout=0)
        os._exit(0)
    for _ in range(100):
        if os.path.ismount(mountpoint):
            sys.exit(0)
        time.sleep(0.05)
    sys.exit("the crash-point drive did not mount")
