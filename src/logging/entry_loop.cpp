// Placeholder until the entry loop lands.
