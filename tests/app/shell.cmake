# Tests: shell.
