#pragma once

// Registers the windows of every area of the client with the dispatcher, in the order the areas build on each
// other. The main block and the tests that open every window call it.
void RegisterAllWindows();
