shaders/sky.vert
shaders/sky.frag