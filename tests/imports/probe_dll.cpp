// A DLL that is not part of Windows, for proving that the import check
// catches a program that needs one.
extern "C" __declspec(dllexport) int ImportProbeValue() { return 7; }
