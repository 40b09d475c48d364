#pragma once

#include <shapefil.h>

// shapelib's file hooks for reading a table front to back: it seeks before every row it reads, which with the
// C library's streams costs a system call or two a row (minutes of system time over millions of rows). These read
// a megabyte at a time and answer a seek inside what was read without touching the file. Read-only. A file is
// found whatever the case of its name; only a regular file is opened, and never waited for.
void SetupReadAheadHooks(SAHooks& hooks);
