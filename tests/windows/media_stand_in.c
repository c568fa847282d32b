// Stands in for a media-library DLL: one function and one data export.
__declspec(dllexport) int media_stand_in_answer(void)
{
    return 42;
}

__declspec(dllexport) int media_stand_in_data = 7;
