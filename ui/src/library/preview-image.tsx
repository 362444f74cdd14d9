import { useEffect, useRef, useState } from "preact/hooks";
import { withDecoded } from "./preview-decoder";

/**
 * A canvas is drawn a little wider than its box, in steps of this many pixels, so
 * that widening the window decodes the picture again only now and then.
 */
const WIDTH_STEP = 256;

interface Size {
  width: number;
  height: number;
}

/**
 * Draws the start of `image` into `canvas`, as wide as `boxWidth` (rounded up to a step)
 * at most: previews are rendered at double resolution, so they are drawn at half height,
 * never above `maxHeight`. Gives the drawn size and the whole picture's width at it.
 */
function drawStart(canvas: HTMLCanvasElement, image: HTMLImageElement, boxWidth: number, maxHeight: number) {
  const height = Math.min(image.naturalHeight / 2, maxHeight);
  const scale = height / image.naturalHeight;
  const whole = image.naturalWidth * scale;
  const width = Math.min(whole, Math.ceil(boxWidth / WIDTH_STEP) * WIDTH_STEP);
  const pixels = window.devicePixelRatio || 1;
  canvas.width = Math.round(width * pixels);
  canvas.height = Math.round(height * pixels);
  const context = canvas.getContext("2d");
  if (context) {
    context.imageSmoothingQuality = "high";
    context.drawImage(image, 0, 0, width / scale, image.naturalHeight, 0, 0, canvas.width, canvas.height);
  }
  return { drawn: { width, height }, whole };
}

/** A row's preview: only what its box can show is drawn and kept, and more when the box grows. */
export function PreviewImage({ url, maxHeight }: { url: string; maxHeight: number }) {
  const canvas = useRef<HTMLCanvasElement>(null);
  const [size, setSize] = useState<Size | null>(null);

  useEffect(() => {
    const target = canvas.current;
    const box = target?.parentElement;
    if (!target || !box) return;
    const stopped = new AbortController();
    let drawnWidth = 0;
    let wholeWidth = Infinity;
    let drawing = false;
    let askedAgain = false;

    const draw = async () => {
      if (drawing) {
        askedAgain = true;
        return;
      }
      if (Math.min(box.clientWidth, wholeWidth) <= drawnWidth) return;
      drawing = true;
      try {
        await withDecoded(url, (image) => {
          if (stopped.signal.aborted) return;
          const { drawn, whole } = drawStart(target, image, box.clientWidth, maxHeight);
          drawnWidth = drawn.width;
          wholeWidth = whole;
          setSize(drawn);
        });
      } catch {
        // A picture that does not decode shows nothing, as a broken image would.
        wholeWidth = 0;
      }
      drawing = false;
      if (askedAgain && !stopped.signal.aborted) {
        askedAgain = false;
        void draw();
      }
    };

    const observer = new ResizeObserver(() => void draw());
    observer.observe(box);
    // A window moved to a screen of another pixel density draws again at that density.
    const watchDensity = () =>
      window.matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`).addEventListener(
        "change",
        () => {
          watchDensity();
          drawnWidth = 0;
          void draw();
        },
        { once: true, signal: stopped.signal },
      );
    watchDensity();
    return () => {
      stopped.abort();
      observer.disconnect();
    };
  }, [url, maxHeight]);

  return (
    <canvas
      ref={canvas}
      class="preview-image"
      data-src={url}
      aria-hidden="true"
      style={size ? { width: `${size.width}px`, height: `${size.height}px` } : { visibility: "hidden", width: "0px", height: "0px" }}
    />
  );
}
