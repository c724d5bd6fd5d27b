# The About window TForm2 (Unit2).
