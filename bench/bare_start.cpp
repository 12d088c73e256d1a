// A program of this toolchain that does nothing: the floor of a start under
// Wine, for the host's start to be measured against.
int main() { return 0; }
