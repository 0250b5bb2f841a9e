// The OpenGL 1.x and GLU headers, for the graphics module only.
#pragma once
#include <GL/gl.h>
#include <GL/glu.h>
