# Tests of sources/internet.
