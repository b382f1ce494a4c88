// The export library needs one source to exist before its first files land.
