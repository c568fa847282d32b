// A DLL that needs dependency_stand_in.dll: it loads only where the loader
// finds that one.
extern "C" __declspec(dllimport) int dependency_value();

extern "C" __declspec(dllexport) int dependent_value()
{
    return dependency_value();
}
