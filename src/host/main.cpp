/*
 * Prints the program's name and returns 0; it takes no arguments.
 */
#include <cstdio>

int main() {
    std::puts("subburn");
    return 0;
}
