// The 3D view's WebGL renderer. Software rendering (no graphics card) pays
// for every sample of multisampling, about a third of a frame at 1280x800:
// there the view is drawn without it.
import * as THREE from 'three';

const SOFTWARE = /swiftshader|llvmpipe|softpipe|software/i;

// Whether WebGL in this browser draws on the processor, asked of a small
// context of its own, given back at once.
export function softwareRendering(documentRef = document) {
  const canvas = documentRef.createElement('canvas');
  const gl = canvas.getContext('webgl2') ?? canvas.getContext('webgl');
  if (!gl) return false;
  const info = gl.getExtension('WEBGL_debug_renderer_info');
  const name = info ? gl.getParameter(info.UNMASKED_RENDERER_WEBGL) : gl.getParameter(gl.RENDERER);
  gl.getExtension('WEBGL_lose_context')?.loseContext();
  return SOFTWARE.test(String(name));
}

export function createRenderer() {
  const software = softwareRendering();
  // The canvas keeps its last picture between frames not drawn; nothing
  // reads it back.
  const renderer = new THREE.WebGLRenderer({ antialias: !software });
  renderer.software = software;
  return renderer;
}
