// Prints what the compatibility check answers for this program.
#include <cstdio>

#include "platform/session.h"

int main()
{
    std::printf("%d\n", IsCompatModeActive());
    return 0;
}
