// The program that links one library with only what it declares (see
// tests/CMakeLists.txt): it never runs; the link is the check.
int main()
{
    return 0;
}
