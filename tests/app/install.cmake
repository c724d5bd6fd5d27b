# Tests: install.
