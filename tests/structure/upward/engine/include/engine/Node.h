// A node of the scene graph.
#pragma once
