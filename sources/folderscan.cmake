# The folder scan: its logic and its window TForm5 (Unit5).
