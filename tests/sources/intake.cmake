# Tests of sources/intake.
