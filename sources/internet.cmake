# The internet scan: the page fetcher, the link client, its logic and its window TForm3 (Unit3).
