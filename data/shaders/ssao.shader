shaders/ssao.vert
shaders/ssao.frag