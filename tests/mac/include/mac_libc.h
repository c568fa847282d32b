#pragma once

// Forced into every macOS syntax check: macOS's libc declares calls with
// other parameters than glibc's, whose headers the check compiles against.
// The check renames each such call (-D on the command line) to the macOS
// form declared here.

// macOS names the calling thread only; glibc's form takes a thread.
int talvero_mac_pthread_setname_np(const char* name);
