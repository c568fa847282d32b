// A DLL that another stand-in DLL depends on, for the search of a library's
// dependencies.
extern "C" __declspec(dllexport) int dependency_value()
{
    return 42;
}
