# Tests of sources/folderscan.
