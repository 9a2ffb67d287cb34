// Settings of the core.
#pragma once
