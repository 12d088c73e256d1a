/*
 * Throws the exception with which the checked size helpers refuse.
 */
#include "classlib/checked_size.h"

#include <new>

void ThrowSizeOverflow() { throw std::bad_array_new_length(); }
