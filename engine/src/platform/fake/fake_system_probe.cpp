// The fake platform for tests and benchmarks; filled in with the system probe contract.
