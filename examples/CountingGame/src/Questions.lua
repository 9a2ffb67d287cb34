-- CountingGame's three questions: how many stars are shown, and the three choices on the
-- buttons, left to right.
return {
    {id = "count-3", count = 3, choices = {2, 3, 5}},
    {id = "count-5", count = 5, choices = {5, 4, 1}},
    {id = "count-2", count = 2, choices = {4, 1, 2}},
}
