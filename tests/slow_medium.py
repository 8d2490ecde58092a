#!/usr/bin/python3
# Serves a folder read-only through FUSE at a given rate, pausing in every read: a slow medium, such as a DVD
# or an old USB stick. Usage: slow_medium.py FOLDER MOUNTPOINT BYTES_PER_SECOND (it returns once mounted).
import errno
import os
import sys
import time

from fusepy import FUSE, FuseOSError, Operations


class SlowMedium(Operations):
    def __init__(self, root, bytes_per_second):
        self.root = root
        self.bytes_per_second = bytes_per_second

    def getattr(self, path, fh=None):
        st = os.lstat(self.root + path)
        keys = ("st_mode", "st_nlink", "st_size", "st_uid", "st_gid", "st_atime", "st_mtime", "st_ctime")
        attributes = {key: getattr(st, key) for key in keys}
        attributes["st_mode"] &= ~0o222  # read-only
        return attributes

    def readdir(self, path, fh):
        return [".", ".."] + os.listdir(self.root + path)

    def open(self, path, flags):
        if flags & (os.O_WRONLY | os.O_RDWR):
            raise FuseOSError(errno.EROFS)
        return os.open(self.root + path, os.O_RDONLY)

    def read(self, path, size, offset, fh):
        time.sleep(size / self.bytes_per_second)
        return os.pread(fh, size, offset)

    def release(self, path, fh):
        os.close(fh)

    def statfs(self, path):
        st = os.statvfs(self.root)
        return {key: getattr(st, key) for key in ("f_bsize", "f_frsize", "f_blocks", "f_bfree", "f_bavail", "f_namemax")}


if __name__ == "__main__":
    folder, mountpoint, rate = sys.argv[1], sys.argv[2], int(sys.argv[3])
    # One request at a time, each read paused, so that the pauses add up to the rate.
    FUSE(SlowMedium(folder, rate), mountpoint, foreground=False, nothreads=True, direct_io=True, ro=True, allow_other=True)
