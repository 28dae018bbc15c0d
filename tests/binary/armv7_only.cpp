// A program an ARMv5TE processor cannot run: its one instruction, movw, came
// with ARMv6T2.  The suite's emulator must refuse it (an undefined
// instruction), which shows that the tests run on the oldest processor the
// deliverables support and not on the emulator's default, newer one.
int main()
{
    int value;
    __asm__ volatile("movw %0, #42" : "=r"(value));
    return value == 42 ? 0 : 1;
}
