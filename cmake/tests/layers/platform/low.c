/* Takes no arguments and returns the constant 0, with no other effect. */
int low(void) { return 0; }
