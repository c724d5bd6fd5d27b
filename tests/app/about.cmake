# Tests: about.
