// Types of the wpg package (index.js).
export type Bytes = Uint8Array | ArrayBuffer | ArrayBufferView;

export interface ConvertOptions {
  /** The file's name, used only in the in-memory file system. */
  name?: string;
  /** The most pixels an image or a render may have; 0: only the format's limit. Default 268435456. */
  maxPixels?: number;
}

export interface RenderOptions extends ConvertOptions {
  /** Pixels per inch of a drawing's render (default 96); width or height wins over it. */
  dpi?: number;
  width?: number;
  height?: number;
  /** A CSS color under the drawing; transparent when absent. */
  background?: string;
  /** Who renders a drawing: the browser's own SVG renderer or @resvg/resvg-wasm; default: the browser where there is one. */
  renderer?: 'browser' | 'resvg';
}

export interface DrawingFacts {
  kind: 'drawing' | 'bitmaps';
  version: 1 | 2;
  width_inches: number;
  height_inches: number;
  objects: number;
  bitmaps: number;
  warnings: string[];
}

export interface RasterFacts {
  kind: 'raster';
  version: 1 | 2;
  width: number;
  height: number;
  depth: number;
  x_resolution: number;
  y_resolution: number;
  warnings: string[];
}

export type Facts = DrawingFacts | RasterFacts;

export const DEFAULT_MAX_PIXELS: number;
export function inspect(bytes: Bytes, options?: ConvertOptions): Promise<Facts>;
export function toSVG(bytes: Bytes, options?: ConvertOptions): Promise<string>;
export function toPNG(bytes: Bytes, options?: RenderOptions): Promise<Uint8Array>;
export function renderSize(facts: DrawingFacts, options?: { dpi?: number; width?: number; height?: number }): { width: number; height: number };
export function extract(bytes: Bytes): Promise<never>;
