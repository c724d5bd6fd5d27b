# ravelin-extract, the command-line tool on the same matcher.
