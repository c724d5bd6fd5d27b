# Settings, the main window TForm1 (Unit1) and the program ravelin.
