shaders/simple.vert
shaders/simple.frag