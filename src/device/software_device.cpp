// Placeholder until the software device is written.
