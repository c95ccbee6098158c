// The leaks that the window test programs report under AddressSanitizer and are not ours to mend.
//
// Qt's font database starts fontconfig once per process and never finalises it, so fontconfig's own
// configuration keeps a few blocks (some 300 bytes) that LeakSanitizer can no longer reach at exit.
// Only blocks allocated inside libfontconfig itself are suppressed: a leak of the program's own,
// even one made while drawing text, is still reported. The suppressions are the program's own (read
// by the sanitizer at start), so running a test program directly is as clean as running it in CTest.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
