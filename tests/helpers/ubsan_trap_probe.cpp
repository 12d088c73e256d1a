// A signed overflow that the optimiser cannot fold away: in the build with
// undefined behaviour trapped it must stop the program, not print.
#include <cstdio>

int main(int argc, char**)
{
    volatile int largest = 0x7FFFFFFF;
    const int sum = largest + argc;
    std::printf("no trap: %d\n", sum);
    return 0;
}
