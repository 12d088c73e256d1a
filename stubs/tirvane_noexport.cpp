// A core library without the log export: the bridge must log nothing then
// and must not turn to the host instead.
extern "C" int __cdecl TIRVVersion(void) { return 1; }
