/* The words of a double in memory, low word first on x86 */
#define LITTLE_ENDI 1
#define HIGH_HALF 1
#define LOW_HALF 0
