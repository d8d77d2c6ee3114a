// The translation unit that builds the suite's precompiled header
// (cmake/OvelPch.cmake); it adds nothing of its own.
