// Starts without the media DLL on its search path, puts the folder "media"
// beside the program file on "PATH" as the program's main does, then calls
// into the DLL. Exit codes: 0 the call worked; 2 the DLL was loaded before the
// search path was set (a load-time import); 3 the call returned a wrong value;
// 4 the program's own folder is unknown.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

__declspec(dllimport) int media_stand_in_answer(void);

int main(void)
{
    if (GetModuleHandleW(MEDIA_DLL) != NULL) {
        return 2;
    }
    char program[MAX_PATH];
    const DWORD length = GetModuleFileNameA(NULL, program, MAX_PATH);
    char* last_separator = strrchr(program, '\\');
    if (length == 0 || length == MAX_PATH || last_separator == NULL) {
        return 4;
    }
    *last_separator = '\0';
    const char* previous = getenv("PATH");
    static char path[32768];
    snprintf(path, sizeof path, "%s\\media;%s", program, previous != NULL ? previous : "");
    if (_putenv_s("PATH", path) != 0) {
        return 4;
    }
    return media_stand_in_answer() == 42 ? 0 : 3;
}
