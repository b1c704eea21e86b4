/* Takes no arguments and returns the constant 1, with no other effect. */
int high(void) { return 1; }
