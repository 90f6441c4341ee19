// Placeholder until the program shell lands.
