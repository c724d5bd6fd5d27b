# The settings file: read, write the three values, read again.
ravelin_add_fuzzer(fuzz_settings SOURCES fuzz_settings.cpp LIBS ravelin_common)
